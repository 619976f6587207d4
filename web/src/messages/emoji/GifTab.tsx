// The picker's GIF tab. Placeholder until its owner builds it.
export type GifTabProps = {
  /** The chosen GIF's URL to send, and the result's id. */
  onPick: (url: string, id: string) => void;
  /** Fills the search with this text when given (the composer's /gif). */
  initialQuery?: string;
};

export function GifTab(_props: GifTabProps) {
  return null;
}
