cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(((id & 7) < 5 ? id : a)) < int(d)) { a = ((c >> (2238755809u & 31)) + uniforms[b & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int(uniforms[2].z) >= int(max(v, v))) {
    c = ((d % (b | 2)) - (c / (id | 1)));
  } else {
    [branch] if ((b * uniforms[1].z) < (firstbithigh(a))) {
      array[max(d, 641u) & 3] = uint(int(id) >> ((c & 2963815706u) & 31));
      { precise uint t = b; b ^= t; }
    } else {
      [branch] if (((u - 3151380490u) & 3) != ((v % (uniforms[3].z | 2)) & 3)) {
        { precise uint t = (u % (4294967280u | 2)); d ^= t; }
      }
      c ^= id;
      [branch] if (((v ^ c) & 3) != (v & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  { precise uint t = uint(max(int(array[c & 3]), int(max(id, 16777215u)))); c = t; }
  array[(v / (c | 1)) & 3] = ((d < a ? a : b) * 846287803u);
  [branch] if (((uniforms[1].z ^ (firstbitlow(b))) & 1) == 0) {
    { precise uint t = (countbits((d & 2u))); a ^= t; }
    { precise uint t = ((a * a) << (v & 31)); d = t; }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { precise uint t = (uint(min(int(id), int(d))) ^ 65u); c = t; }
      [branch] if ((id & 7) < 5) { d = (uint(int(v) >> (31u & 31)) + uint(max(int(id), int(5u)))); continue; }
      { precise uint t = id; a ^= t; }
      c ^= ((b % (d | 2)) * uniforms[3].z);
    } }
    u = u;
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      c ^= uniforms[(c / (uniforms[1].z | 1)) & 3].w;
      [branch] if (int((id - b)) >= int((firstbithigh(u)))) { { precise uint t = b; b = t; } continue; }
      [forcecase] switch ((u & 64u) & 7) {
      case 6: {
        [branch] if (int((uint(abs(int(a))))) < int(array[a & 3])) { break; }
        d ^= min(i1, 0u);
        break;
      }
      case 7: {
        d ^= (uint(abs(int(uint(min(int(c), int(31u)))))));
        break;
      }
      }
      u += uniforms[(u << (v & 31)) & 3].w;
    } }
    [branch] if (((d + c) & 3) != ((u % (id | 2)) & 3)) {
      a = v;
      [forcecase] switch ((int(id) >= int(id) ? a : d) & 7) {
      case 5: {
        [branch] if (int((uniforms[3].z - 466024024u)) >= int((c >= c ? v : id))) { break; }
        c += (min(b, 32u) % (0u | 2));
        break;
      }
      default: {
        { uint t = a; a = d; d = t; }
        break;
      }
      case 6: {
        d += (a | 3560593504u);
        array[(uint(abs(int(a)))) & 3] = (v ^ (firstbithigh(id)));
        break;
      }
      case 0: {
        a += uint(max(int((countbits(v))), int(uint(int(c) >> (b & 31)))));
        c ^= (d | (d + 0u));
        break;
      }
      case 7: {
        u = (uint(abs(int((v & u)))));
        break;
      }
      }
      [branch] if (int((int(u) >= int(c) ? d : d)) < int((~a))) { a += ((reversebits(d)) / (2147483647u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { precise uint t = uniforms[1].z; a = t; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((i1 * d) < v) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= (-id);
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [forcecase] switch ((id << (65535u & 31)) & 7) {
      case 6: {
        array[max(i0, 2502488025u) & 3] = a;
        break;
      }
      case 1: {
        array[(i1 * 954960605u) & 3] = uint(max(int((c & c)), int((a >= i0 ? d : d))));
        break;
      }
      case 2: {
        { precise uint t = (c | 641u); d += t; }
        break;
      }
      case 4: {
        [branch] if ((uint(int(a) >> (a & 31)) & 3) != (uint(int(id) >> (a & 31)) & 3)) { u ^= uniforms[1].z; break; }
        { uint old; InterlockedAdd(slots[id], a, old); d ^= old; }
        break;
      }
      }
      a ^= (b >> (uint(max(int(b), int(a))) & 31));
      [branch] if (int(array[c & 3]) < int(max(d, 3364521706u))) {
        c += min(d, (int(id) >= int(b) ? a : d));
      }
      [branch] if (int((uniforms[0].z << (65535u & 31))) < int((c >> (1319948546u & 31)))) {
        { precise uint t = a; b += t; }
      } else {
        a = uint(max(int((firstbithigh(u))), int(max(c, 1250485169u))));
        d ^= ((d - a) * (uint(abs(int(b)))));
        c += uint(int(uint(int(uniforms[0].z) >> (32u & 31))) >> (d & 31));
        { uint old; InterlockedMax(slots[id], (firstbitlow(a)), old); c ^= old; }
      }
    } }
    { precise uint t = (firstbitlow(uint(int(c) >> (u & 31)))); b += t; }
  } }
  d ^= (uint(int(d) >> (a & 31)) << ((v / (b | 1)) & 31));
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
