// Stand-in until the sign-in screens land.
export default function ResetPassword() {
  return <div data-screen="reset-password" />;
}
