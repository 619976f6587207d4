// The kit moved down to ui/, where the other areas' settings tabs take it from too.
export * from "../ui/settingsKit";
