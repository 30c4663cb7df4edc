// The sign-in layout: the product mark with "Pharmacy", the card, the footer.
import type { ReactNode } from 'react';
import { Logo } from '../../components/ui';
import './signIn.css';

export function SignInLayout({ children }: { children: ReactNode }) {
  return (
    <div className="signin-layout">
      <header className="signin-brand">
        <Logo height={28} />
        <span className="signin-brand-word">Pharmacy</span>
      </header>
      <main className="signin-card">{children}</main>
      <footer className="signin-footer">
        <a href="/terms">Terms</a>
        <a href="/privacy">Privacy</a>
      </footer>
    </div>
  );
}
