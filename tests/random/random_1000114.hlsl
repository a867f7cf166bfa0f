// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = ((id ^ d) >> (array[a & 3] & 31));
  { uint t = c; c = d; d = t; }
  [branch] if (v < uint(max(int(b), int(3974054869u)))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((v + 2147483648u)) >= int((u + 829486938u))) {
        d += ((((v << (c & 31)) ^ (firstbithigh(id))) & 1) == 0 ? uint(min(int(id), int(b))) : (~v));
        [branch] if (int((i0 ^ b)) < int((id - id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += b;
        d = (uniforms[0].z % (uint(int(c) >> (v & 31)) | 2));
      }
      [branch] if (uint(int(v) >> (uniforms[3].z & 31)) < (u << (i0 & 31))) { b += (uint(min(int(b), int(v))) << ((countbits(a)) & 31)); break; }
      d ^= c;
    } }
    [branch] if ((id & 7) < 1) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b = v;
      } }
      d ^= ((a / (id | 1)) & array[a & 3]);
      [forcecase] switch (uniforms[2].z & 7) {
      case 4:
      case 0: {
        { precise uint t = asuint(clamp(float(int(c)), -1e30, 1e30)); a = t; }
        break;
      }
      case 3: {
        { uint t = a; a = c; c = t; }
        d ^= uint(int(uint(max(int(uniforms[1].z), int(2645966848u)))) >> ((uniforms[1].z ^ 1898725046u) & 31));
        break;
      }
      case 2: {
        b = max(a, 1370101686u);
        c += ((v & 2895272305u) * (c / (255u | 1)));
        break;
      }
      case 7: {
        [branch] if ((v & 3) != ((int(uniforms[1].z) >= int(u) ? u : v) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        { precise uint t = uint(min(min(float(int(d)), (ceil(float(int(id))))), ((float(int(d)) - asfloat(id)) + 65536.0))); d = t; }
        break;
      }
      }
    } else {
      [branch] if ((uniforms[2].z - u) >= uniforms[v & 3].w) { a = (id / (max(d, id) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b ^= (((((c ^ b) & 1) == 0 ? b : id) & 3) != ((id >> (193968108u & 31)) & 3) ? array[id & 3] : uint(min(int(d), int(d))));
        b += (id - 16u);
        { uint t = d; d = c; c = t; }
      } }
    }
    d += uint(int(array[d & 3]) >> ((d * 3965701479u) & 31));
    array[(a - v) & 3] = min(uint(max(int(d), int(d))), 31u);
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((((v + d) ^ b) & 1) == 0) {
      [branch] if (int(u) < int(v)) { break; }
      { precise uint t = uint(max(float(id), 1e30)); c += t; }
      [branch] if (int((id | 2584924606u)) >= int(max(d, d))) {
        d += array[uniforms[c & 3].w & 3];
        b = ((uniforms[0].z + 3841563386u) >> (4003731191u & 31));
        [branch] if (((b ^ (b / (2896563739u | 1))) & 1) == 0) { b = array[uniforms[3].z & 3]; continue; }
        { precise uint t = (uint(max(int(b), int(d))) + 771222916u); d += t; }
      }
      u = ((i0 + uniforms[3].z) >> (uniforms[i0 & 3].w & 31));
    } else {
      c += (~(a & b));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        d = c;
        { precise uint t = (float(a) <= (frac(abs((-0.0 * float(b))))) ? c : 0u); c = t; }
      } }
      u = uniforms[v & 3].w;
      [branch] if ((id & 7) < 6) { continue; }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c = uint(max(int(b), int(d)));
    [branch] if ((d << (b & 31)) < (c >> (2761610802u & 31))) {
      array[(d - 65535u) & 3] = ((b / (c | 1)) >> (31u & 31));
      b += c;
      [forcecase] switch (min(d, 3949483790u) & 7) {
      case 6: {
        { precise uint t = asuint(clamp((float(int(u)) + (65536.0 * 1e30 + (float(b & 0xFFFF) * 0.25))), -1e30, 1e30)); a = t; }
        break;
      }
      case 1: {
        d += array[min(c, id) & 3];
        u ^= (int((v % (i0 | 2))) >= int((i0 / (v | 1))) ? (v & 53398683u) : uint(min(int(i0), int(u))));
        break;
      }
      case 2: {
        d = (firstbithigh(((id & 3) != (i0 & 3) ? a : id)));
        c += i0;
        break;
      }
      case 7:
      default: {
        u ^= u;
        [branch] if (int((uniforms[1].z / (1092552219u | 1))) < int((id >> (d & 31)))) { { uint t = b; b = d; d = t; } break; }
        break;
      }
      case 3: {
        u ^= uniforms[(uniforms[1].z & i0) & 3].w;
        break;
      }
      }
      { uint t = a; a = b; b = t; }
    } else {
      d = ((int(id) < int(a) ? d : b) & b);
      [branch] if ((((v + uniforms[3].z) ^ max(v, v)) & 1) == 0) {
        array[(i0 >> (c & 31)) & 3] = c;
      } else {
        [branch] if (int((u & a)) < int((c << (3880148408u & 31)))) { { precise uint t = uniforms[(id - 31u) & 3].w; b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if ((id & 7) < 3) { d += ((id | 32u) >> (64u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { uint t = b; b = d; d = t; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 16) % 42];
  result[id] = r;
}
