cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uint(int(v) >> (v & 31)) & 3) != (uint(max(int(uniforms[0].z), int(1578007040u))) & 3)) { a ^= (max(c, 719254844u) >> (2987811043u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int((id ^ a)) >= int((c < b ? id : u))) {
    a += uint(min(int((a >= id ? a : d)), int(3953192925u)));
    u = uint(max(int(max(u, v)), int((u & 2076422700u))));
    { precise uint t = (firstbithigh(uint(asfloat(id)))); a = t; }
    { precise uint t = (firstbitlow(b)); c = t; }
  } else {
    d += (b + 3793137154u);
    { precise uint t = uniforms[min(c, 16777215u) & 3].w; c ^= t; }
    u += v;
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      c += uint(max(int((id - c)), int(1u)));
      [branch] if (((uniforms[i1 & 3].w ^ max(i0, 1u)) & 1) == 0) { u ^= (u ^ 3504926688u); continue; }
    } }
    [branch] if ((a ^ b) >= uint(min(int(c), int(id)))) {
      { precise uint t = (a + 5u); a = t; }
      [branch] if (int(((id & 3) != (id & 3) ? a : a)) >= int(v)) {
        { uint t = a; a = c; c = t; }
        v += (u | (u / (v | 1)));
        b ^= a;
      } else {
        array[uint(max(int(u), int(a))) & 3] = id;
        c += (min(id, 152285980u) << (min(d, d) & 31));
        array[c & 3] = d;
        u += u;
      }
      [branch] if (((id ^ (d / (1048411400u | 1))) & 1) == 0) { c += (uint(abs(int((c & 1439089000u))))); continue; }
      [forcecase] switch (a & 7) {
      case 4: {
        b += (v + 2574737759u);
        [branch] if (((uint(max(int(c), int(u))) ^ (d >> (3729133221u & 31))) & 1) == 0) { { uint t = d; d = c; c = t; } break; }
        break;
      }
      default: {
        { precise uint t = ((countbits(id)) | 3904818650u); c = t; }
        break;
      }
      case 1: {
        { precise uint t = ((id << (c & 31)) | 2189700195u); d += t; }
        break;
      }
      case 7:
      case 6: {
        [branch] if ((i0 ^ u) >= v) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      [branch] if (((i0 ^ (u / (v | 1))) & 1) == 0) {
        { uint t = c; c = a; a = t; }
        d = id;
      } else {
        b = uint(max(int(array[id & 3]), int(3u)));
        v = (uint(max(int(uniforms[2].z), int(uniforms[2].z))) >= (i0 >> (u & 31)) ? (int(i0) < int(i0) ? uniforms[1].z : u) : (i0 + 65u));
        [branch] if (((max(v, v) ^ uint(max(int(uniforms[3].z), int(v)))) & 1) == 0) { break; }
        c = (((a >> (id & 31)) & 3) != (id & 3) ? (b - 726163435u) : uint(min(int(a), int(501908585u))));
      }
      [branch] if (int((uniforms[2].z | uniforms[2].z)) >= int((id / (3605802045u | 1)))) {
        { uint t = b; b = c; c = t; }
        c = array[uint(min(int(a), int(2147483647u))) & 3];
      }
    }
    u = ((u | 1807296704u) >= uniforms[2].z ? max(v, 1509997940u) : (uniforms[0].z & uniforms[3].z));
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { precise uint t = (int(d) < int((a >= v ? d : d)) ? ((id & 7) < 5 ? u : b) : (countbits(c))); d += t; }
      [branch] if (int((uniforms[0].z | a)) >= int((d >> (c & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= c;
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((u >> (2960710877u & 31)) >= (v ^ v)) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        array[(d & b) & 3] = (firstbithigh((b / (b | 1))));
        b ^= (a + (c + 482485762u));
      } }
      [branch] if (((uniforms[b & 3].w ^ uint(int(id) >> (c & 31))) & 1) == 0) {
        [branch] if (((uniforms[0].z ^ 5u) & 3) != (id & 3)) { c ^= (uint(int(b) >> (id & 31)) % ((d + 1062884286u) | 2)); break; }
      } else {
        v += ((uniforms[3].z | uniforms[1].z) << (2963691145u & 31));
        { precise uint t = ((b / (1342405155u | 1)) | 2224176459u); c = t; }
      }
      [branch] if (int(v) >= int(uniforms[1].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (uint(max(int(i1), int(v))) < v) { continue; }
        d ^= ((c & v) + (id >> (b & 31)));
        v = min(uint(min(int(i1), int(1327554212u))), u);
      } }
    }
    d ^= array[array[b & 3] & 3];
  } }
  [forcecase] switch ((d >= c ? c : a) & 7) {
  case 5:
  default: {
    [branch] if (uint(min(int(b), int(d))) >= uniforms[3].z) { array[(b >= c ? a : b) & 3] = ((int(b) >= int(v) ? c : a) << (65u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d = uint(int((c - 3813251083u)) >> (uint(int(c) >> (4199829599u & 31)) & 31));
    break;
  }
  case 7: {
    [branch] if (int(uniforms[1].z) < int(max(uniforms[0].z, uniforms[1].z))) {
      array[uint(max(int(c), int(3774702529u))) & 3] = (uint(int(v) >> (b & 31)) >> ((d >> (b & 31)) & 31));
      { precise uint t = (d << (a & 31)); d ^= t; }
    } else {
      d = array[(id >> (a & 31)) & 3];
      { precise uint t = b; d += t; }
    }
    break;
  }
  }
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
