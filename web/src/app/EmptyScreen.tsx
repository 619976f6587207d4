// The content area of a screen that has not been built yet.
export default function EmptyScreen({ screen }: { screen: string }) {
  return <div className="screen-empty" data-screen={screen} />;
}
