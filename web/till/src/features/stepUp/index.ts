// The step-up check the API asks for when a PIN sign-in lacks the second step.
export { StepUpDialog } from './StepUpDialog';
