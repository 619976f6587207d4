// The two illustrated pages' scenes, drawn from simple shapes in the sign-in palette:
// a basement hangout with a lit lamp, and a couch with room to spare.
export function BasementScene() {
  return (
    <svg className="auth-scene" viewBox="0 0 400 300" aria-hidden="true">
      <rect x="0" y="0" width="400" height="300" rx="18" fill="var(--bg-float)" />
      <rect x="0" y="220" width="400" height="80" fill="var(--bg-input)" />
      <rect x="40" y="40" width="110" height="70" rx="8" fill="var(--bg-chat)" stroke="var(--border)" />
      <rect x="52" y="52" width="86" height="46" rx="4" fill="var(--amber)" opacity="0.35" />
      <path d="M290 40 L320 40 L335 80 L275 80 Z" fill="var(--warning)" opacity="0.85" />
      <rect x="302" y="80" width="6" height="100" fill="var(--text-faint)" />
      <ellipse cx="305" cy="182" rx="26" ry="6" fill="var(--text-faint)" />
      <circle cx="305" cy="95" r="60" fill="var(--warning)" opacity="0.08" />
      <rect x="70" y="160" width="200" height="60" rx="14" fill="var(--amber)" />
      <rect x="60" y="150" width="24" height="70" rx="10" fill="var(--amber)" opacity="0.8" />
      <rect x="256" y="150" width="24" height="70" rx="10" fill="var(--amber)" opacity="0.8" />
      <circle cx="125" cy="135" r="18" fill="var(--text-muted)" />
      <rect x="110" y="150" width="30" height="28" rx="10" fill="var(--text-muted)" />
      <circle cx="205" cy="132" r="18" fill="var(--text-normal)" opacity="0.85" />
      <rect x="190" y="148" width="30" height="30" rx="10" fill="var(--text-normal)" opacity="0.85" />
      <rect x="140" y="232" width="80" height="14" rx="7" fill="var(--border)" />
    </svg>
  );
}

export function CouchScene() {
  return (
    <svg className="auth-scene" viewBox="0 0 400 300" aria-hidden="true">
      <rect x="0" y="0" width="400" height="300" rx="18" fill="var(--bg-float)" />
      <rect x="0" y="215" width="400" height="85" fill="var(--bg-input)" />
      <rect x="36" y="36" width="60" height="80" rx="6" fill="var(--bg-chat)" stroke="var(--border)" />
      <rect x="304" y="36" width="60" height="80" rx="6" fill="var(--bg-chat)" stroke="var(--border)" />
      <circle cx="66" cy="76" r="14" fill="var(--amber)" opacity="0.5" />
      <path d="M320 96 L334 60 L348 96 Z" fill="var(--warning)" opacity="0.6" />
      <rect x="60" y="150" width="280" height="65" rx="16" fill="var(--amber)" />
      <rect x="48" y="135" width="28" height="80" rx="12" fill="var(--amber)" opacity="0.8" />
      <rect x="324" y="135" width="28" height="80" rx="12" fill="var(--amber)" opacity="0.8" />
      <rect x="90" y="130" width="90" height="34" rx="10" fill="var(--amber)" opacity="0.65" />
      <rect x="220" y="130" width="90" height="34" rx="10" fill="var(--amber)" opacity="0.65" />
      <circle cx="130" cy="112" r="17" fill="var(--text-muted)" />
      <rect x="116" y="128" width="28" height="26" rx="10" fill="var(--text-muted)" />
      <rect x="250" y="118" width="40" height="40" rx="20" fill="none" stroke="var(--text-faint)" strokeDasharray="6 5" strokeWidth="2" />
      <rect x="160" y="228" width="80" height="12" rx="6" fill="var(--border)" />
    </svg>
  );
}
