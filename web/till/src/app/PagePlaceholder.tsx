export function PagePlaceholder({ title }: { title: string }) {
  return (
    <main className="page-placeholder">
      <h1>{title.replace(/ · Quillon Pharmacy$/, '')}</h1>
    </main>
  );
}
