// Typed clients of the program's own commands (every window may call each of them). A
// command that answers nothing resolves to undefined; a failure rejects with the host's text.
import { invoke } from "./index";

// --- records the commands answer with ------------------------------------------------

export type ResourceStats = {
  /** The whole machine's share, 0 to 100. */
  cpu_percent: number;
  app_memory_mb: number;
  net_rx_kbps: number;
  net_tx_kbps: number;
};

export type NowPlaying = { track: string };

export type UpdateState = "" | "checking" | "current" | "downloading" | "ready" | "installing" | "error";

export type UpdateStatus = {
  state: UpdateState;
  version: string | null;
  notes: string | null;
  /** 0 to 1 while downloading, null while the size is unknown. */
  progress: number | null;
  needsAdmin: boolean;
  manualOnly: boolean;
  error: string | null;
};

export type InstalledView = { steamAppId: string; cfgPath: string; cfgPresent: boolean };

export type StateView = {
  port: number;
  receiverRunning: boolean;
  /** By integration id. */
  installed: Record<string, InstalledView>;
};

export type InstallGsiRequest = {
  integrationId: string;
  steamAppId: string;
  cfgDir: string;
  blocks: string[];
  throttle: number;
  buffer: number;
  heartbeat: number;
  timeout: number;
};

export type InstallGsiResult = { cfgPath: string; port: number };

export type DetectedGame = {
  name: string;
  exe_name: string;
  id: string;
  icon: string | null;
  cover: string | null;
  steam_app_id: string | null;
};

export type RichNotification = { title: string; body: string; iconUrl?: string | null; deepLink?: string | null };

// --- the main window and the desktop switches ------------------------------------------

export const greet = (name: string) => invoke<string>("greet", { name });
/** The main window's close: hidden to the tray when closing to the tray is on, else the program exits. */
export const handleCloseRequest = () => invoke<void>("handle_close_request");

export const getAutostartEnabled = () => invoke<boolean>("get_autostart_enabled");
export const setAutostartEnabled = (enabled: boolean) => invoke<void>("set_autostart_enabled", { enabled });
export const getCloseToTray = () => invoke<boolean>("get_close_to_tray");
/** Rejects when the tray icon cannot be made, so a window is never hidden with no way back. */
export const setCloseToTray = (enabled: boolean) => invoke<void>("set_close_to_tray", { enabled });
export const getStartMinimized = () => invoke<boolean>("get_start_minimized");
export const setStartMinimized = (enabled: boolean) => invoke<void>("set_start_minimized", { enabled });
/** The calling window's frame colour, a CSS colour text. */
export const setWindowFrameColor = (color: string) => invoke<void>("set_window_frame_color", { color });

// --- the voice overlay and the chat overlay --------------------------------------------

/** `position` is a corner ("top-left" …); the host places unknown texts bottom-right. */
export const showOverlay = (position?: string | null) => invoke<void>("show_overlay", { position: position ?? null });
export const positionOverlay = (position?: string | null) => invoke<void>("position_overlay", { position: position ?? null });
export const hideOverlay = () => invoke<void>("hide_overlay");
/** Resolves to whether the overlay is now shown; false when it does not exist. */
export const toggleOverlay = () => invoke<boolean>("toggle_overlay");
export const setOverlayClickthrough = (ignore: boolean) => invoke<void>("set_overlay_clickthrough", { ignore });
export const chatOverlayClose = () => invoke<void>("chat_overlay_close");
export const chatOverlayHide = () => invoke<void>("chat_overlay_hide");
export const chatOverlayToggle = () => invoke<void>("chat_overlay_toggle");
/** Rejects on this platform: the keyboard hook exists only on another one. */
export const chatOverlayHotkeySet = (vk: number, mods: number) => invoke<void>("chat_overlay_hotkey_set", { vk, mods });
export const chatOverlayHotkeyClear = () => invoke<void>("chat_overlay_hotkey_clear");
/** Rejects on this platform: the push-to-talk hook exists only on another one. */
export const pttHookStart = (vk: number) => invoke<void>("ptt_hook_start", { vk });
export const pttHookStop = () => invoke<void>("ptt_hook_stop");

// --- system settings, notifications, statistics ------------------------------------------

export const openMicrophoneSettings = () => invoke<boolean>("open_microphone_settings");
/** Whether the desktop's notification settings could be opened. */
export const openNotificationSettings = () => invoke<boolean>("open_notification_settings");
/** False when nothing was shown; the caller then uses the notification add-on. */
export const showRichNotification = ({ title, body, iconUrl, deepLink }: RichNotification) =>
  invoke<boolean>("show_rich_notification", { title, body, iconUrl: iconUrl ?? null, deepLink: deepLink ?? null });
export const getResourceStats = () => invoke<ResourceStats>("get_resource_stats");
export const getSpotifyTrack = () => invoke<NowPlaying | null>("get_spotify_track");

// --- the updater -------------------------------------------------------------------------

export const getUpdateStatus = () => invoke<UpdateStatus>("get_update_status");
export const checkForUpdateNow = () => invoke<void>("check_for_update_now");
/** Rejects while no update has been downloaded; on success the program restarts into it. */
export const installUpdateNow = () => invoke<void>("install_update_now");

// --- game detection and game-state integrations --------------------------------------------

export const integrationsState = () => invoke<StateView>("integrations_state");
export const integrationVerify = (content: string, signature: string) =>
  invoke<boolean>("integration_verify", { content, signature });
export const integrationInstallGsi = (req: InstallGsiRequest) => invoke<InstallGsiResult>("integration_install_gsi", { req });
export const integrationUninstallGsi = (integrationId: string) => invoke<void>("integration_uninstall_gsi", { integrationId });
/** The game's install folder, or null when Steam does not have it. */
export const integrationLocateGame = (steamAppId: string) => invoke<string | null>("integration_locate_game", { steamAppId });
export const launchSteamApp = (steamAppId: string) => invoke<void>("launch_steam_app", { steamAppId });
export const getRunningGames = () => invoke<DetectedGame[]>("get_running_games");
