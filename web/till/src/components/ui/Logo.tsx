export function Logo({ height = 16 }: { height?: number }) {
  return (
    <img
      className="logo"
      src="/logo.svg"
      alt="Quillon Pharmacy"
      height={height}
      width={Math.round((height * 170) / 18)}
    />
  );
}
