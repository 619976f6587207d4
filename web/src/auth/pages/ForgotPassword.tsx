// Stand-in until the sign-in screens land.
export default function ForgotPassword() {
  return <div data-screen="forgot-password" />;
}
