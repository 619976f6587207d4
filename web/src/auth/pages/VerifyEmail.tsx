// Stand-in until the sign-in screens land.
export default function VerifyEmail() {
  return <div data-screen="verify-email" />;
}
