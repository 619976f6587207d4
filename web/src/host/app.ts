// The program's identity from the shell's app add-on.
import { invoke } from "./index";

/** The program's version ("1.7.21"). */
export const getVersion = () => invoke<string>("plugin:app|version");
export const getName = () => invoke<string>("plugin:app|name");
export const getIdentifier = () => invoke<string>("plugin:app|identifier");
/** The version of the shell library the program is built on. */
export const getShellVersion = () => invoke<string>("plugin:app|shell_version");
