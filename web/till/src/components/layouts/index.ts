// The signed-in frame and what the pages inside it use.
import './frame.css';

export { AppShell, isCounterPath, useSignOut } from './AppShell';
export { CounterBar, type CounterBarProps } from './CounterLayout';
export { useCrumbs } from './crumbs';
export { dutyFor, useDuty, type Duty } from './duty';
export { branchInitials, ConnectionChip, OfflineBanner, PersonPill } from './framePieces';
export { FrameSeamsProvider, UNPLUGGED_SEAMS, type FrameSeams } from './frameSeams';
export { NavList } from './NavList';
