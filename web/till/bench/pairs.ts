// Paired rounds: each round times the baseline and the subject back to back,
// in alternating order, so that a slow moment of the machine lands on both.
// The figure is the median of the per-round ratios, with its spread.

export interface PairSummary {
  rounds: number;
  ratio: { median: number; q1: number; q3: number; min: number; max: number };
  baselineMs: number;
  subjectMs: number;
}

const quantile = (sorted: number[], q: number) => {
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.ceil(at);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
};
const median = (values: number[]) =>
  quantile(
    [...values].sort((a, b) => a - b),
    0.5,
  );

export function summarise(pairs: { baseline: number; subject: number }[]): PairSummary {
  const ratios = pairs.map((p) => p.subject / p.baseline).sort((a, b) => a - b);
  return {
    rounds: pairs.length,
    ratio: {
      median: quantile(ratios, 0.5),
      q1: quantile(ratios, 0.25),
      q3: quantile(ratios, 0.75),
      min: ratios[0],
      max: ratios[ratios.length - 1],
    },
    baselineMs: median(pairs.map((p) => p.baseline)),
    subjectMs: median(pairs.map((p) => p.subject)),
  };
}

/** Runs the rounds, the baseline first in even rounds and second in odd ones. */
export async function pairedRounds(
  rounds: number,
  baseline: () => Promise<number>,
  subject: () => Promise<number>,
): Promise<PairSummary> {
  const pairs: { baseline: number; subject: number }[] = [];
  for (let i = 0; i < rounds; i++) {
    if (i % 2 === 0) {
      const b = await baseline();
      pairs.push({ baseline: b, subject: await subject() });
    } else {
      const s = await subject();
      pairs.push({ baseline: await baseline(), subject: s });
    }
  }
  return summarise(pairs);
}

export function summaryLine(name: string, s: PairSummary): string {
  const f = (n: number) => n.toFixed(2);
  return (
    `${name}: ${f(s.ratio.median)}× the baseline (quartiles ${f(s.ratio.q1)}–${f(s.ratio.q3)}, ` +
    `range ${f(s.ratio.min)}–${f(s.ratio.max)}, ${s.rounds} pairs; medians ${f(s.subjectMs)} ms against ${f(s.baselineMs)} ms)`
  );
}
