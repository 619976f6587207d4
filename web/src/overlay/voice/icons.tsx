// Small stroke icons of the voice overlay; they take the text colour.
const base = {
  width: 14,
  height: 14,
  viewBox: "0 0 24 24",
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 2,
  strokeLinecap: "round" as const,
  strokeLinejoin: "round" as const,
  "aria-hidden": true,
};

export const MicOffIcon = () => (
  <svg {...base}>
    <path d="M9 9v3a3 3 0 0 0 5.1 2.1M15 9.3V5a3 3 0 0 0-5.9-.7" />
    <path d="M19 10v2a7 7 0 0 1-.6 2.8M5 10v2a7 7 0 0 0 11.4 5.4M12 19v3M3 3l18 18" />
  </svg>
);

export const HeadphonesOffIcon = () => (
  <svg {...base}>
    <path d="M3 18v-6a9 9 0 0 1 14.5-7.1M21 12v6M21 19a2 2 0 0 1-2 2h-1v-6h3M3 19a2 2 0 0 0 2 2h1v-6H3M3 3l18 18" />
  </svg>
);

export const CameraIcon = () => (
  <svg {...base}>
    <path d="M23 7l-7 5 7 5V7z" />
    <rect x="1" y="5" width="15" height="14" rx="2" />
  </svg>
);

export const ScreenIcon = () => (
  <svg {...base}>
    <rect x="2" y="3" width="20" height="14" rx="2" />
    <path d="M8 21h8M12 17v4" />
  </svg>
);

export const PinIcon = () => (
  <svg {...base}>
    <path d="M12 17v5M9 3h6l-1 7 4 4H6l4-4-1-7z" />
  </svg>
);

export const CloseIcon = () => (
  <svg {...base}>
    <path d="M18 6L6 18M6 6l12 12" />
  </svg>
);
