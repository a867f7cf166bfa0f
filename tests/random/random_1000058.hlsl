cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += (v - 769868648u);
  v += uint(min(int((v / (2866999529u | 1))), int(2946521859u)));
  [forcecase] switch (uint(max(int(id), int(c))) & 7) {
  default:
  case 6:
  case 4: {
    a += a;
    v ^= ((v | v) >> (1622786987u & 31));
    break;
  }
  case 3: {
    u = ((u << (869209341u & 31)) * source[u % 42].z);
    v += v;
    break;
  }
  case 5: {
    [branch] if (((uniforms[v & 3].w ^ (uniforms[1].z >> (u & 31))) & 1) == 0) {
      d = uint(max(int((d + 3360737737u)), int(((b & 3) != (c & 3) ? c : d))));
      c = ((uniforms[2].z < b ? b : a) % ((id * c) | 2));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u ^= (firstbithigh((uniforms[1].z ^ i0)));
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (b < (c + a)) { c ^= (max(id, d) % (a | 2)); continue; }
        [branch] if ((v >> (u & 31)) < uniforms[i0 & 3].w) { continue; }
        c = uint(max(int((d & c)), int((int(c) >= int(d) ? v : a))));
        u += ((u << (uniforms[1].z & 31)) << (2u & 31));
      } }
    } else {
      [forcecase] switch (c & 7) {
      case 2: {
        u ^= typed[uniforms[uniforms[2].z & 3].w & 63];
        a = (((-d) & 3) != ((b % (d | 2)) & 3) ? (a | id) : array[id & 3]);
        break;
      }
      case 4: {
        c = (firstbithigh((a % (d | 2))));
        break;
      }
      case 0: {
        v += ((firstbitlow(u)) % ((v % (u | 2)) | 2));
        a ^= (max(u, b) + 16u);
        break;
      }
      }
      [branch] if ((int(uniforms[0].z) >= int(b) ? u : b) < ((v & 3) != (d & 3) ? b : d)) {
        d = (firstbitlow((id - d)));
        a ^= uint(int((uint(abs(int(id))))) >> ((c + id) & 31));
        u = u;
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (int((a < b ? d : uniforms[1].z)) >= int(array[d & 3])) { d += d; break; }
        b ^= ((uint(abs(int(id)))) & uint(min(int(a), int(i0))));
      } }
      a ^= a;
    }
    a ^= (array[uniforms[3].z & 3] + 2147483648u);
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int(max(c, id)) < int((i0 ^ id))) {
      u += ((u >> (i0 & 31)) | (firstbithigh(u)));
      [branch] if (int((~uniforms[1].z)) >= int((i0 ^ c))) { continue; }
      [branch] if ((id & 7) < 1) { continue; }
    } else {
      u += ((~uniforms[0].z) << ((v - 4196022828u) & 31));
    }
    [branch] if (int((b - 65535u)) < int((reversebits(b)))) { break; }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { uint t = b; b = d; d = t; }
    } }
  } }
  u += v;
  c = array[c & 3];
  [branch] if (int((u << (uniforms[2].z & 31))) < int((uniforms[2].z & uniforms[3].z))) {
    u = (uint(abs(int((u | v)))));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 32) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 26) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
