// An agent built on the official MCP SDK, driving the shipped MCP script over
// stdio. The test talks to it one JSON line at a time on stdin:
//   {"op":"list"}                                 -> {"tools":[...]}
//   {"op":"call","tool":"…","arguments":{…}}      -> the SDK's call result
// and gets one JSON line back. A protocol error the SDK raises comes back as
// {"error":{"code":…,"message":"…"}}.
//
// Usage: node mcp_sdk_agent.mjs <sdk folder> <python> <script>
import { createInterface } from 'node:readline';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [sdkFolder, python, script] = process.argv.slice(2);
const sdk = join(sdkFolder, 'node_modules', '@modelcontextprotocol', 'sdk', 'dist', 'esm');
const { Client } = await import(pathToFileURL(join(sdk, 'client', 'index.js')).href);
const { StdioClientTransport } = await import(pathToFileURL(join(sdk, 'client', 'stdio.js')).href);

const client = new Client({ name: 'tessaline-sdk-test', version: '1.0.0' });
await client.connect(new StdioClientTransport({ command: python, args: [script], stderr: 'inherit' }));

const answer = (value) => process.stdout.write(JSON.stringify(value) + '\n');

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  if (!line.trim()) continue;
  const request = JSON.parse(line);
  try {
    if (request.op === 'list') {
      answer(await client.listTools());
    } else if (request.op === 'call') {
      answer(await client.callTool({ name: request.tool, arguments: request.arguments ?? {} }));
    } else {
      answer({ error: { code: 0, message: `unknown op ${request.op}` } });
    }
  } catch (error) {
    answer({ error: { code: error.code ?? 0, message: String(error.message ?? error) } });
  }
}
await client.close();
