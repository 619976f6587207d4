// Finding messages again: the search panel, a channel's pins and the saved messages.
export {};
