// Short-lived texts and marks: an alert line that clears itself, per-user marks that expire.
import { useCallback, useEffect, useRef, useState } from "react";

/** A text that clears itself `ms` after it was last set. */
export function useNotice(ms: number): [string | null, (text: string) => void] {
  const [text, setText] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const show = useCallback(
    (next: string) => {
      if (timer.current) clearTimeout(timer.current);
      setText(next);
      timer.current = setTimeout(() => setText(null), ms);
    },
    [ms],
  );
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  return [text, show];
}

/** Marks by id, each gone `ms` after it was set. */
export function useTimedMarks(ms: number): [Record<string, true>, (id: string) => void] {
  const [marks, setMarks] = useState<Record<string, true>>({});
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const mark = useCallback(
    (id: string) => {
      setMarks((m) => ({ ...m, [id]: true }));
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setMarks(({ [id]: _gone, ...rest }) => rest);
      }, ms);
      timers.current.add(timer);
    },
    [ms],
  );
  useEffect(() => {
    const all = timers.current;
    return () => all.forEach(clearTimeout);
  }, []);
  return [marks, mark];
}
