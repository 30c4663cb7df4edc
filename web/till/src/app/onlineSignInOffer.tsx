// When the server turns away a request of a PIN sign-in, the till keeps
// selling under the PIN and offers the password sign-in for the rest.
import { useEffect, useRef } from 'react';
import { useToast } from '../components/ui';
import { PASSWORD_NEEDED_EVENT, useAuth } from '../lib/session';

export const PASSWORD_NEEDED_TITLE = 'Signed in with your PIN';
export const PASSWORD_NEEDED_BODY = 'sign in with your password for what needs the connection';

export function OnlineSignInOffer() {
  const toast = useToast();
  const { signOut } = useAuth();
  // once per page: every refused query would otherwise raise its own
  const offered = useRef(false);
  useEffect(() => {
    const offer = () => {
      if (offered.current) return;
      offered.current = true;
      toast({
        tone: 'info',
        title: PASSWORD_NEEDED_TITLE,
        body: PASSWORD_NEEDED_BODY,
        action: {
          label: 'Sign In with Password',
          onClick: () => void signOut().then(() => globalThis.location.assign('/sign-in')),
        },
      });
    };
    globalThis.addEventListener(PASSWORD_NEEDED_EVENT, offer);
    return () => globalThis.removeEventListener(PASSWORD_NEEDED_EVENT, offer);
  }, [toast, signOut]);
  return null;
}
