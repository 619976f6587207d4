// Exponential back-off with ±25 % jitter: 1 s, 2 s, 4 s, 8 s, then 10 s each.
export class Backoff {
  attempts = 0;
  constructor(
    private readonly min = 1000,
    private readonly max = 10000,
    private readonly factor = 2,
    private readonly jitter = 0.25,
    private readonly random: () => number = Math.random,
  ) {}

  next(): number {
    this.attempts += 1;
    const d = Math.min(this.min * this.factor ** (this.attempts - 1), this.max);
    return Math.max(0, Math.round(d + (this.random() * 2 - 1) * this.jitter * d));
  }

  reset(): void {
    this.attempts = 0;
  }
}
