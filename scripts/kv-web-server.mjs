// A small static server for the web build's page. It sends the headers that make the page
// cross-origin isolated (its threads need SharedArrayBuffer) unless asked not to, and the
// types browsers insist on for .wasm and .js. It serves only regular files that are inside
// ROOT once every symbolic link is resolved, and streams them, so that memory does not
// grow with the files or the requests.
//   node scripts/kv-web-server.mjs ROOT [--port N] [--no-isolation]
// prints the page's URL on 127.0.0.1 and serves until stopped. The browser tests import
// startServer and run it on a free port.
import {createServer} from 'node:http';
import {createReadStream} from 'node:fs';
import {realpath, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

// The file a request names, or null when it is outside the root (its real path, links
// resolved, must lie inside the root's real path) or not a regular file.
async function servedFile(realRoot, path) {
  const named = normalize(join(realRoot, path.endsWith('/') ? path + 'index.html' : path));
  try {
    const file = await realpath(named);
    if (file !== realRoot && !file.startsWith(realRoot + sep))
      return null;
    const info = await stat(file);
    return info.isFile() ? {file, size: info.size} : null;
  } catch {
    return null;
  }
}

// Serves ROOT; resolves to {url, close()} once listening.
export async function startServer({root, port = 0, isolated = true}) {
  // Real, absolute and without a trailing separator, so that the containment test holds.
  const realRoot = await realpath(resolve(root));
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const served = await servedFile(realRoot, path);
    if (!served) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const headers = {
      'Content-Type': types[extname(served.file)] || 'application/octet-stream',
      'Content-Length': served.size,
      'Cache-Control': 'no-store',
    };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    const stream = createReadStream(served.file);
    stream.once('open', () => {
      response.writeHead(200, headers);
      stream.pipe(response);
    });
    stream.once('error', () => {
      if (response.headersSent)
        response.destroy();
      else
        response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
    });
    // A client that goes away stops the read.
    response.once('close', () => stream.destroy());
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const usage = 'usage: node scripts/kv-web-server.mjs ROOT [--port N] [--no-isolation]';
  let root = null, port = 8080, isolated = true;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port' && /^\d+$/.test(args[i + 1] || ''))
      port = Number(args[++i]);
    else if (args[i] === '--no-isolation')
      isolated = false;
    else if (args[i] === '--help') {
      console.log(usage);
      process.exit(0);
    } else if (!root && !args[i].startsWith('-'))
      root = resolve(args[i]);
    else {
      console.error(`kv-web-server: bad argument '${args[i]}'\n${usage}`);
      process.exit(2);
    }
  }
  if (!root) {
    console.error(usage);
    process.exit(2);
  }
  startServer({root, port, isolated}).then(({url}) => {
    console.log(`Serving ${root} at ${url} (Ctrl-C stops)`);
  }, (error) => {
    console.error(`kv-web-server: ${error.message}`);
    process.exit(1);
  });
}
