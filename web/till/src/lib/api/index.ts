export { apiBase, API_ORIGIN } from './apiBase';
export { ApiError } from './apiError';
export {
  apiRequest,
  apiDownload,
  apiUpload,
  setRequestTimeout,
  setRecordTimeout,
  setStepUpHandler,
  requestStepUp,
  type RequestOptions,
} from './transport';
export { api, type SyncClash } from './api';
export { errorReporter, installErrorReporter, reportClientError } from './errorReporter';
