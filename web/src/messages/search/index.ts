// Finding messages again: the search panel, a channel's pins and the saved messages.
export { MessageSearchPanel, type MessageSearchPanelProps } from "./MessageSearchPanel";
export { parseSearchQuery, type ParsedQuery, type SearchChip, type SearchRequestParams, type SearchSort } from "./queryParser";
export type { SearchResult, SearchScope } from "./searchApi";
