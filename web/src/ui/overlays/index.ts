// Overlays every screen shares: code-opened modals, menus, tooltips, the link check, the status banner.
export { openModal, closeModal, ModalHost, type HostedModalProps } from "./modalHost";
export { openContextMenu, closeContextMenu, ContextMenuHost, MenuItem, useMenuDismiss, CONTEXT_MENU_SIZE } from "./ContextMenu";
export { ServerMenuHost, openServerMenu, closeServerMenu, serverMenuStore, SERVER_MENU_WIDTH } from "./ServerMenuHost";
export { placeMenu, nextMenuIndex, moveMenuFocus, MENU_MARGIN } from "./menuPlacement";
export { TooltipLayer } from "./TooltipLayer";
export { confirmExternalLink, decideLink, openOutside, TRUSTED_DOMAINS_KEY } from "./externalLink";
export { LinkDialog } from "./LinkDialog";
export { ExternalLink } from "./ExternalLink";
export { StatusBanner, type StatusVariant } from "./StatusBanner";
