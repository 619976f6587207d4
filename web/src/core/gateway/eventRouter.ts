// Routes server events to the processors that feature modules register, in registration
// order, with the page's context. One failing processor never stops the others.
import type { QueryClient } from "@tanstack/react-query";
import { createLogger } from "../logger";

const log = createLogger("EventRouter");

export type RouterContext = { userId: string; queryClient: QueryClient | null };
export type Processor = (payload: unknown, context: RouterContext) => unknown;

export class EventRouter {
  private processors = new Map<string, Processor[]>();
  private context: RouterContext = { userId: "", queryClient: null };

  register(event: string, processor: Processor): void {
    const list = this.processors.get(event);
    if (list) list.push(processor);
    else this.processors.set(event, [processor]);
  }

  dispatch(event: string, payload: unknown): void {
    const list = this.processors.get(event);
    if (!list) return;
    // A processor registered while this event is being handled waits for the next one.
    for (const processor of [...list]) {
      try {
        const out = processor(payload, this.context);
        if (out instanceof Promise) out.catch((e: unknown) => log.error(`Async processor '${event}' rejected:`, e));
      } catch (e) {
        log.error(`Processor '${event}' threw:`, e);
      }
    }
  }

  setContext(partial: Partial<RouterContext>): void {
    this.context = { ...this.context, ...partial };
  }

  getContext(): RouterContext {
    return this.context;
  }

  clear(): void {
    this.processors.clear();
  }
}

export const eventRouter = new EventRouter();
