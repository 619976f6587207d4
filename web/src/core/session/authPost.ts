// POST for the sign-in calls: every answer becomes an object with `success`, so callers
// can tell a rejection (with its code) from a network failure (which throws).

export type AuthAnswer = {
  success?: boolean;
  error?: string;
  message?: string;
  [field: string]: unknown;
};

export async function authPost(url: string, body: unknown, bearer?: string | null): Promise<AuthAnswer> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (bearer) headers.Authorization = `Bearer ${bearer}`;
  const res = await fetch(url, { method: "POST", headers, body: JSON.stringify(body) });
  const status = res.status;
  const text = await res.text();
  if (text === "") {
    return {
      success: false,
      error: `HTTP ${status}`,
      message: `Empty response from server (status ${status}). The endpoint may not exist or the backend may be unreachable.`,
    };
  }
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return { success: false, error: `HTTP ${status}`, message: `Non-JSON response from server (status ${status}): ${text.slice(0, 200)}` };
  }
  const answer: AuthAnswer = data && typeof data === "object" && !Array.isArray(data) ? (data as AuthAnswer) : {};
  if (!res.ok && !answer.error) answer.error = `HTTP ${status}`;
  return answer;
}

const DEFINITIVE = new Set([
  "INVALID_REFRESH_TOKEN",
  "REFRESH_TOKEN_EXPIRED",
  "REFRESH_TOKEN_REVOKED",
  "SESSION_REVOKED",
  "USER_NOT_FOUND",
  "ACCOUNT_DELETED",
  "ACCOUNT_DISABLED",
]);

/** A refresh rejection after which the stored refresh token is worthless. */
export function isDefinitiveRefreshError(code: unknown): boolean {
  if (typeof code !== "string") return false;
  if (DEFINITIVE.has(code)) return true;
  const m = /^HTTP (\d{3})$/.exec(code);
  if (!m) return false;
  const status = Number(m[1]);
  return status >= 400 && status <= 499 && status !== 429;
}
