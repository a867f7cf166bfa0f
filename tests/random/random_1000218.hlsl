cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    c ^= (((d & 3) != (b & 3) ? b : b) >> ((uniforms[3].z | a) & 31));
    [branch] if (int(uniforms[id & 3].w) >= int(a)) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        array[(~a) & 3] = (min(c, c) & 2470794184u);
      } }
    } else {
      [forcecase] switch (uniforms[u & 3].w & 7) {
      case 5: {
        { uint t = c; c = b; b = t; }
        u += typed[u & 63];
        break;
      }
      case 4:
      default: {
        d ^= ((-a) | ((id & 3) != (i0 & 3) ? d : id));
        [branch] if (int((u - v)) < int((uniforms[1].z ^ u))) { b ^= uint(int((c - id)) >> (d & 31)); break; }
        break;
      }
      case 0: {
        a ^= max(array[id & 3], uint(min(int(c), int(2979590146u))));
        d += ((b & 3) != (min(d, d) & 3) ? (id ^ 255u) : uint(min(int(id), int(b))));
        break;
      }
      case 6: {
        [branch] if (((~b) & 3) != (raw.Load((a & 63) * 4) & 3)) { c += (reversebits((b >= c ? b : c))); break; }
        c += min(uint(max(int(uniforms[1].z), int(2147483647u))), (int(b) < int(a) ? id : i0));
        break;
      }
      }
      [branch] if (((i0 * uniforms[2].z) & 3) != ((uniforms[0].z ^ i0) & 3)) {
        [branch] if (a >= (d | b)) { u += (uniforms[2].z << (3931309899u & 31)); break; }
        [branch] if (((uniforms[v & 3].w ^ ((uniforms[2].z & 3) != (v & 3) ? uniforms[0].z : u)) & 1) == 0) { v ^= i0; continue; }
        [branch] if (((uint(abs(int(uniforms[3].z)))) & 3) != ((b * 2704469330u) & 3)) { continue; }
      } else {
        [branch] if ((u / (131086170u | 1)) >= (((i0 ^ i0) & 1) == 0 ? i0 : v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += source[(u >> (u & 31)) % 42].x;
        u += v;
        { uint t = a; a = b; b = t; }
      }
    }
    d = source[(a - d) % 42].z;
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (i0 < uniforms[uniforms[1].z & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(uniforms[v & 3].w) >= int(i0)) { continue; }
  } }
  c += raw.Load((uint(max(int(a), int(2893425173u))) & 63) * 4);
  v = ((uniforms[0].z >= u ? uniforms[1].z : u) - uint(min(int(u), int(2147483647u))));
  { uint old; InterlockedOr(slots[id], id, old); a ^= old; }
  [branch] if (int((d >= u ? u : c)) < int((b % (31u | 2)))) { array[min(c, 5u) & 3] = (firstbithigh(uint(max(int(id), int(b))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
