// The interface's icons.
export * from "./icons";
export { ChannelIcon } from "./ChannelIcon";
