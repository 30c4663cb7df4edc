// Ask the API; without a connection, answer from what the till keeps offline.
// A read whose answer was cut off is as good as none. Any other failure
// stands, and so does "offline" when nothing is kept.
import { ApiError } from './apiError';

export async function askOrOffline<T>(ask: () => Promise<T>, kept: () => Promise<T | undefined>): Promise<T> {
  try {
    return await ask();
  } catch (error) {
    if (!(error instanceof ApiError && (error.code === 'offline' || error.code === 'answer_lost'))) throw error;
    const answer = await kept();
    if (answer === undefined) throw error;
    return answer;
  }
}
