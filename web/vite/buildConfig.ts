// Maps the build's environment (set by CMake) onto the client's compiled-in settings.
export const RELEASE_DEFAULTS = {
  apiUrl: "https://api.corvel.app",
  alternateApiUrls: "",
  pinApiBackend: "false",
  appUrl: "https://corvel.app",
  previewUrl: "https://preview.corvel.app",
  gatewayUrl: "https://gateway.corvel.app",
  connectivityTraceUrl: "https://www.cloudflare.com/cdn-cgi/trace",
  connectivityEmptyUrl: "https://www.google.com/generate_204",
  cookieDomain: "corvel.app",
  termsUrl: "https://corvel.app/terms",
  captchaScriptUrl: "https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit",
  // Host patterns, comma-separated; "*." matches the domain and every subdomain.
  gifMediaHosts: "media.tenor.com,*.media.tenor.com,c.tenor.com,media.giphy.com,*.media.giphy.com,i.giphy.com,i.imgur.com",
  youtubeHosts: "youtube.com,*.youtube.com,youtu.be,youtube-nocookie.com,*.youtube-nocookie.com",
  vimeoHosts: "vimeo.com,*.vimeo.com",
  twitchClipHosts: "clips.twitch.tv,twitch.tv,www.twitch.tv,m.twitch.tv",
  updateUrl: "https://updates.corvel.app",
  // Where a copy that cannot update itself sends people for the new version.
  downloadsUrl: "https://corvel.app/download",
};

const ENV_NAMES: Record<keyof typeof RELEASE_DEFAULTS, string> = {
  apiUrl: "CORVEL_API_URL",
  alternateApiUrls: "CORVEL_ALTERNATE_API_URLS",
  pinApiBackend: "CORVEL_PIN_API_BACKEND",
  appUrl: "CORVEL_APP_URL",
  previewUrl: "CORVEL_PREVIEW_URL",
  gatewayUrl: "CORVEL_GATEWAY_URL",
  connectivityTraceUrl: "CORVEL_CONNECTIVITY_TRACE_URL",
  connectivityEmptyUrl: "CORVEL_CONNECTIVITY_EMPTY_URL",
  cookieDomain: "CORVEL_COOKIE_DOMAIN",
  termsUrl: "CORVEL_TERMS_URL",
  captchaScriptUrl: "CORVEL_CAPTCHA_SCRIPT_URL",
  gifMediaHosts: "CORVEL_GIF_MEDIA_HOSTS",
  youtubeHosts: "CORVEL_YOUTUBE_HOSTS",
  vimeoHosts: "CORVEL_VIMEO_HOSTS",
  twitchClipHosts: "CORVEL_TWITCH_CLIP_HOSTS",
  updateUrl: "CORVEL_UPDATE_URL",
  downloadsUrl: "CORVEL_DOWNLOADS_URL",
};

export function clientConfig(env: NodeJS.ProcessEnv): typeof RELEASE_DEFAULTS {
  const out = { ...RELEASE_DEFAULTS };
  for (const key of Object.keys(ENV_NAMES) as (keyof typeof RELEASE_DEFAULTS)[]) {
    const v = env[ENV_NAMES[key]];
    if (v !== undefined) out[key] = v;
  }
  return out;
}

export function testHooks(env: NodeJS.ProcessEnv): boolean {
  return /^(1|on|true|yes)$/i.test(env.CORVEL_TEST_HOOKS ?? "");
}

/** The package's version and its one-line description (the About page's tagline). */
export function packageFacts(packageJson: string): { version: string; description: string } {
  const pkg = JSON.parse(packageJson) as { version?: unknown; description?: unknown };
  return { version: String(pkg.version ?? ""), description: String(pkg.description ?? "") };
}
