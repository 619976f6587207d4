// The registration's captcha: configured by the platform, the hosted widget loaded only
// while it is enabled with a site key. The key reaches the widget as data.
import { useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { ApiError } from "../core/api/apiError";
import { CAPTCHA_SCRIPT_URL } from "../core/config";
import { createLogger } from "../core/logger";
import { fetchCaptchaConfig, type CaptchaConfig } from "./api";

const log = createLogger("Captcha");

export type CaptchaHandle = {
  getToken: () => string;
  reset: () => void;
  isEnabled: () => boolean;
  isRequired: () => boolean;
};

type WidgetApi = {
  render: (container: HTMLElement, options: Record<string, unknown>) => string | number | undefined;
  reset: (id?: string | number) => void;
  remove?: (id?: string | number) => void;
};

const DISABLED: CaptchaConfig = { enabled: false, siteKey: "", enforcement: "off" };

let scriptLoad: Promise<WidgetApi> | null = null;

function widgetApi(): WidgetApi | undefined {
  return (window as unknown as { turnstile?: WidgetApi }).turnstile;
}

function loadWidgetScript(): Promise<WidgetApi> {
  const ready = widgetApi();
  if (ready) return Promise.resolve(ready);
  scriptLoad ??= new Promise<WidgetApi>((ok, fail) => {
    const script = document.createElement("script");
    script.src = CAPTCHA_SCRIPT_URL;
    script.async = true;
    script.onload = () => {
      const api = widgetApi();
      if (api) ok(api);
      else fail(new Error("captcha script loaded without its widget"));
    };
    script.onerror = () => fail(new Error("captcha script failed to load"));
    document.head.appendChild(script);
  }).catch((e: unknown) => {
    scriptLoad = null;
    throw e;
  });
  return scriptLoad;
}

export function captchaRequired(config: CaptchaConfig | null): boolean {
  return !!config?.enabled && String(config.enforcement ?? "").trim().toLowerCase() === "required";
}

export function CaptchaGate({ ref }: { ref?: Ref<CaptchaHandle> }) {
  const [config, setConfig] = useState<CaptchaConfig | null>(null);
  const token = useRef("");
  const container = useRef<HTMLDivElement>(null);
  const widget = useRef<{ api: WidgetApi; id: string | number | undefined } | null>(null);

  useEffect(() => {
    let live = true;
    fetchCaptchaConfig()
      .then((c) => {
        if (!live || !c) return;
        setConfig({ enabled: c.enabled === true, siteKey: typeof c.siteKey === "string" ? c.siteKey : "", enforcement: String(c.enforcement ?? "off") });
      })
      .catch((e: unknown) => {
        if (!live || e instanceof ApiError) return;
        log.warn("captcha-config fetch failed (treating as disabled):", e);
        setConfig(DISABLED);
      });
    return () => {
      live = false;
    };
  }, []);

  const siteKey = config?.enabled ? config.siteKey : "";
  useEffect(() => {
    if (!siteKey) return;
    let live = true;
    loadWidgetScript()
      .then((api) => {
        if (!live || !container.current) return;
        const id = api.render(container.current, {
          sitekey: siteKey,
          theme: "dark",
          callback: (t: unknown) => {
            token.current = typeof t === "string" ? t : "";
          },
          "expired-callback": () => {
            token.current = "";
          },
          "error-callback": (e: unknown) => {
            log.warn("captcha widget error:", e);
            token.current = "";
          },
        });
        widget.current = { api, id };
      })
      .catch((e: unknown) => log.warn("captcha widget unavailable:", e));
    return () => {
      live = false;
      const w = widget.current;
      widget.current = null;
      token.current = "";
      try {
        w?.api.remove?.(w.id);
      } catch {
        /* the widget is gone with its container */
      }
    };
  }, [siteKey]);

  useImperativeHandle(
    ref,
    () => ({
      getToken: () => token.current,
      reset: () => {
        token.current = "";
        const w = widget.current;
        try {
          w?.api.reset(w.id);
        } catch (e) {
          log.warn("captcha reset failed:", e);
        }
      },
      isEnabled: () => !!config?.enabled,
      isRequired: () => captchaRequired(config),
    }),
    [config],
  );

  if (!siteKey) return null;
  return <div className="auth-captcha" ref={container} data-testid="captcha" />;
}
