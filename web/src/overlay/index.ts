// What the rest of the client may use of the overlay pages: their settings and the chat
// overlay's protocol.
export * from "./overlaySettings";
export * from "./chat/protocol";
