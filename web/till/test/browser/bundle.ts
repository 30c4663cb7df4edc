// Page code bundled for a bare Chromium page: one script, and the style sheet
// its imports bring (empty when none).
import { build } from 'esbuild';

export async function bundleForBrowser(entry: string): Promise<{ script: string; style: string }> {
  const out = await build({
    entryPoints: [entry],
    bundle: true,
    write: false,
    outdir: 'out',
    format: 'iife',
    target: 'es2022',
    jsx: 'automatic',
    loader: { '.woff2': 'dataurl' },
    define: { 'process.env.NODE_ENV': '"production"', 'import.meta.env': '{}' },
    logLevel: 'silent',
  });
  const text = (ending: string) => out.outputFiles.find((f) => f.path.endsWith(ending))?.text ?? '';
  return { script: text('.js'), style: text('.css') };
}
