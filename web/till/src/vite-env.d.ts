/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_QLN_API_URL?: string;
  readonly VITE_QLN_DEVICE_TOKEN?: string;
  readonly VITE_QLN_BRANCH_ID?: string;
  readonly VITE_QLN_BRANCH_NAME?: string;
  readonly VITE_QLN_TILL_NAME?: string;
}
