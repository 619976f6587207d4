// Failures of REST calls, and the text a view shows for them.

export class ApiError extends Error {
  readonly status: number;
  declare readonly body?: unknown;

  constructor(message: string, status: number, body?: unknown) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    if (body !== undefined) this.body = body;
  }
}

const BARE_STATUS = /^HTTP \d{3}$/;

/** The server's own message when it sent one worth showing; the fallback otherwise. */
export function apiErrorMessage(error: unknown, fallback: string): string {
  if (!(error instanceof ApiError) || error.body === undefined || error.body === null) return fallback;
  const text = (error.message ?? "").trim();
  return text === "" || BARE_STATUS.test(text) ? fallback : text;
}
