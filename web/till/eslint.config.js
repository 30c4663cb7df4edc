// Lint rules of the till pages. The boundary rule keeps the layout: a feature
// never imports another feature, and imports point down
// (app -> features -> components, lib, utils). A route module takes a feature
// through its index, never a file inside it.
import js from '@eslint/js';
import boundaries from 'eslint-plugin-boundaries';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const below = {
  app: ['feature', 'layouts', 'ui', 'lib', 'utils'],
  feature: ['layouts', 'ui', 'lib', 'utils'],
  layouts: ['ui', 'lib', 'utils'],
  ui: ['lib', 'utils'],
  lib: ['utils'],
  utils: [],
};

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['**/*.test.{ts,tsx}'],
    plugins: { boundaries },
    settings: {
      'import/resolver': { typescript: { project: './tsconfig.json' } },
      'boundaries/elements': [
        { type: 'app', pattern: 'src/app' },
        { type: 'feature', pattern: 'src/features/*', capture: ['feature'] },
        { type: 'layouts', pattern: 'src/components/layouts' },
        { type: 'ui', pattern: 'src/components/ui' },
        { type: 'lib', pattern: 'src/lib' },
        { type: 'utils', pattern: 'src/utils' },
      ],
    },
    rules: {
      'boundaries/dependencies': [
        'error',
        {
          default: 'disallow',
          policies: Object.entries(below).map(([from, to]) => ({
            from: { element: { type: from } },
            allow: { to: { element: { types: to } } },
          })),
        },
      ],
    },
  },
  {
    files: ['src/app/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '(^|/)features/[^/]+/',
              message: 'Import a feature through its index.ts, not a file inside it.',
            },
          ],
        },
      ],
    },
  },
);
