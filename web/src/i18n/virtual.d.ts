declare module "virtual:corvel-languages" {
  export const BASE_LANGUAGES: { code: string; nativeName: string; englishName: string; flag: string }[];
}
