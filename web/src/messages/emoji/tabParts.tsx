// Pieces the GIF and sticker tabs share: the search field whose query settles 300 ms after
// the last key, and a titled section.
import { useEffect, useState, type ReactNode } from "react";
import { SEARCH_DELAY_MS } from "./gifSearch";

/** The field's text and the query it settled on; `setNow` fills both at once (a chip, a /gif). */
export function useDebouncedQuery(initial: string) {
  const [text, setText] = useState(initial);
  const [query, setQuery] = useState(initial.trim());
  useEffect(() => {
    const q = text.trim();
    if (q === query) return;
    // A cleared field clears the results at once.
    if (!q) return setQuery("");
    const timer = setTimeout(() => setQuery(q), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text, query]);
  const setNow = (value: string) => {
    setText(value);
    setQuery(value.trim());
  };
  return { text, setText, query, setNow };
}

export function ExpressionSearch({ value, placeholder, onChange }: { value: string; placeholder: string; onChange: (v: string) => void }) {
  return (
    <input
      className="expression-tab-search"
      type="search"
      value={value}
      placeholder={placeholder}
      aria-label={placeholder}
      autoFocus
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export function TabSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="expression-tab-section" aria-label={title}>
      <h3 className="expression-tab-heading">{title}</h3>
      {children}
    </section>
  );
}
