// A handler's answer that is not JSON: a page or a script, sent as it is.
export const RAW = Symbol("raw");

export const rawAnswer = (type, text, status = 200, headers = {}) => ({ [RAW]: true, type, text, status, headers });

const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
export const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => ESCAPES[c]);
