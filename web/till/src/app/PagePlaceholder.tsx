// A page whose own issue has not landed yet.
export function PagePlaceholder({ title }: { title: string }) {
  return (
    <main className="page-placeholder">
      <h1>{title}</h1>
    </main>
  );
}
