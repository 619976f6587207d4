// Facts about the system from the shell's os add-on.
import { invoke } from "./index";

const os = <T = string>(cmd: string) => () => invoke<T>(`plugin:os|${cmd}`);

export const platform = os("platform");
export const osType = os("os_type");
export const family = os("family");
export const arch = os("arch");
/** The kernel release. */
export const version = os("version");
export const hostname = os<string | null>("hostname");
/** A BCP 47 tag such as "en-US", or null when the system names none. */
export const locale = os<string | null>("locale");
export const exeExtension = os("exe_extension");
