// The sign-in layout: the product mark with "Pharmacy", the card, the footer.
import type { ReactNode } from 'react';
import './signIn.css';

// The mark alone ("Quillon"): the whole logo already says "Pharmacy".
const MARK_HEIGHT = 28;

export function SignInLayout({ children }: { children: ReactNode }) {
  return (
    <div className="signin-layout">
      <header className="signin-brand">
        <img
          className="logo"
          src="/logo-mark.svg"
          alt="Quillon"
          height={MARK_HEIGHT}
          width={Math.round((MARK_HEIGHT * 101) / 18)}
        />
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
