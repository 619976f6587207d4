// Message times and full timestamps for the rows.
type When = Date | string | number;

function toDate(when: When): Date | null {
  const d = when instanceof Date ? when : new Date(when);
  return Number.isFinite(d.getTime()) ? d : null;
}

export function formatMessageTime(when: When): string {
  return toDate(when)?.toLocaleTimeString([], { hour: "numeric", minute: "2-digit" }) ?? "";
}

export function formatGutterTime(when: When): string {
  return formatMessageTime(when).replace(/\s?[AP]\.?M\.?$/i, "");
}

export function formatFullTimestamp(when: When): string {
  return toDate(when)?.toLocaleString() ?? "";
}
