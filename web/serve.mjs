// A static file server for the browser build, on 127.0.0.1 only: serves one folder, nothing outside it.
//   node web/serve.mjs DIR [PORT]     PORT 0 (the default) picks a free port
// Prints "serving http://127.0.0.1:PORT/" once it listens; stops on SIGINT or SIGTERM. A file with a
// precompressed copy beside it (NAME.gz) is sent as that copy to a client that accepts gzip.
import {createServer} from 'node:http';
import {createReadStream, statSync} from 'node:fs';
import {extname, join, normalize, resolve, sep} from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.dat': 'application/octet-stream',
};

const root = resolve(process.argv[2] ?? '.');
const port = Number(process.argv[3] ?? 0);

const server = createServer((request, response) => {
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  let info = null;
  try {
    info = statSync(file);
  } catch {}
  if ((file !== root && !file.startsWith(root + sep)) || info === null || !info.isFile()) {
    response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
    return;
  }
  let sent = file;
  let size = info.size;
  const headers = {'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-cache',
                   'Vary': 'Accept-Encoding'};
  if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '') && extname(file) !== '.gz') {
    try {
      const packed = statSync(file + '.gz');
      if (packed.isFile()) {
        sent = file + '.gz';
        size = packed.size;
        headers['Content-Encoding'] = 'gzip';
      }
    } catch {}
  }
  headers['Content-Length'] = size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  createReadStream(sent).pipe(response);
});

server.listen(port, '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
