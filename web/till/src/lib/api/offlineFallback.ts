// Ask the API; without a connection, answer from what the till keeps offline.
// Any other failure stands, and so does "offline" when nothing is kept.
import { ApiError } from './apiError';

export async function askOrOffline<T>(ask: () => Promise<T>, kept: () => Promise<T | undefined>): Promise<T> {
  try {
    return await ask();
  } catch (error) {
    if (!(error instanceof ApiError && error.code === 'offline')) throw error;
    const answer = await kept();
    if (answer === undefined) throw error;
    return answer;
  }
}
