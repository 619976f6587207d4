// Build-time settings: baked in by the build (release values by default, loopback
// addresses in test builds); nothing here is read at run time.
declare const __CORVEL_CONFIG__: {
  apiUrl: string;
  alternateApiUrls: string;
  pinApiBackend: string;
  appUrl: string;
  previewUrl: string;
  gatewayUrl: string;
  connectivityTraceUrl: string;
  connectivityEmptyUrl: string;
  cookieDomain: string;
  termsUrl: string;
  captchaScriptUrl: string;
  gifMediaHosts: string;
  youtubeHosts: string;
  vimeoHosts: string;
  twitchClipHosts: string;
  updateUrl: string;
  downloadsUrl: string;
};
declare const __CORVEL_TEST_HOOKS__: boolean;
declare const __CORVEL_PACKAGE__: { version: string; description: string };

const c = __CORVEL_CONFIG__;

export const PRIMARY_API_BACKEND: string = c.apiUrl;
export const ALTERNATE_API_BACKENDS: string = c.alternateApiUrls;
export const PIN_API_BACKEND: string = c.pinApiBackend;
export const APP_URL: string = c.appUrl;
export const PREVIEW_URL: string = c.previewUrl;
export const GATEWAY_URL: string = c.gatewayUrl;
export const CONNECTIVITY_CHECK_URLS: readonly string[] = [c.connectivityTraceUrl, c.connectivityEmptyUrl];
export const COOKIE_DOMAIN: string = c.cookieDomain;
/** The platform's terms page, opened from the registration form. */
export const TERMS_URL: string = c.termsUrl;
/** The hosted captcha widget's script, loaded only while registration shows the widget. */
export const CAPTCHA_SCRIPT_URL: string = c.captchaScriptUrl;
const hostList = (s: string): readonly string[] =>
  s
    .split(",")
    .map((x) => x.trim().toLowerCase())
    .filter(Boolean);
/** Media hosts of the GIF services and the image host whose lone links show only their preview. */
export const GIF_MEDIA_HOSTS: readonly string[] = hostList(c.gifMediaHosts);
/** Hosts whose video links play in the matching embeddable player. */
export const VIDEO_PLAYER_HOSTS = {
  youtube: hostList(c.youtubeHosts),
  vimeo: hostList(c.vimeoHosts),
  twitch: hostList(c.twitchClipHosts),
} as const;
/** The signed list of supported games and their modules: the update server's "/integrations". */
export const INTEGRATION_REGISTRY_URL: string = `${c.updateUrl.replace(/\/+$/, "")}/integrations`;
/** The platform's download page, for copies that cannot update themselves. */
export const DOWNLOADS_URL: string = c.downloadsUrl;
/** This web client's own version, the package's. */
export const CLIENT_VERSION: string = __CORVEL_PACKAGE__.version;
/** The product's one-line tagline, the package's description. */
export const PRODUCT_TAGLINE: string = __CORVEL_PACKAGE__.description;
/** True only in test builds; guards everything that release builds must not contain. */
export const TEST_HOOKS: boolean = __CORVEL_TEST_HOOKS__;
