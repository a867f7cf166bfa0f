cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (a >= id) {
    u = ((((uniforms[2].z * uniforms[3].z) ^ v) & 1) == 0 ? source[u % 42].z : (uniforms[3].z | 3598199625u));
    d += (c % ((id >> (v & 31)) | 2));
    d ^= d;
  } else {
    d ^= d;
  }
  [forcecase] switch ((id * id) & 7) {
  case 1:
  case 4: {
    [branch] if (((d ^ (b < d ? d : b)) & 1) == 0) {
      [forcecase] switch ((a << (2492200797u & 31)) & 7) {
      case 2:
      case 0:
      case 7:
      case 1: {
        array[(b + 3147942417u) & 3] = (firstbitlow((c | c)));
        d += source[b % 42].y;
        break;
      }
      case 3: {
        b = d;
        b += uint(int(uniforms[a & 3].w) >> (2029793817u & 31));
        break;
      }
      }
      u ^= (firstbithigh(typed[u & 63]));
      [branch] if (int((id >> (31u & 31))) >= int(((uniforms[2].z & 3) != (id & 3) ? v : b))) {
        [branch] if (id >= max(c, 2793125599u)) { { uint t = c; c = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u = u;
        a ^= ((id / (699208386u | 1)) * 1291409471u);
        c = uniforms[3].z;
      } else {
        c ^= b;
        b += (id & 31u);
        b ^= (max(a, 2945221012u) + 4256107787u);
      }
    } else {
      u ^= ((v >> (u & 31)) + (v + 4294967295u));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int((uint(abs(int(uniforms[2].z))))) >= int((u / (u | 1)))) { u += ((firstbithigh(v)) ^ 65535u); continue; }
        d ^= uint(max(int((i0 * 2059972697u)), int((int(b) >= int(b) ? id : id))));
      } }
      c = uint(min(int(uniforms[a & 3].w), int(max(a, c))));
      [branch] if (int(v) < int(uniforms[3].z)) {
        v += v;
        [branch] if ((u + 2u) < (((u ^ v) & 1) == 0 ? d : c)) { v ^= ((reversebits(v)) * 3u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((c + 260340696u)) < int(array[id & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((((v < uniforms[3].z ? uniforms[0].z : v) ^ (uniforms[3].z - 2147483647u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { uint t = d; d = c; c = t; }
        b += ((c & c) * (~d));
        a += raw.Load((uint(int(b) >> (b & 31)) & 63) * 4);
      }
    }
    break;
  }
  case 3: {
    v = typed[(v & 255u) & 63];
    { uint t = c; c = a; a = t; }
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((((v ^ v) ^ max(v, 856578919u)) & 1) == 0) {
        v += ((v | 32u) % (298454765u | 2));
      } else {
        v += (uniforms[1].z - 1390826913u);
        b += (typed[d & 63] / (c | 1));
      }
    } }
    break;
  }
  case 5:
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      c = uint(int((countbits(a))) >> (2960608153u & 31));
      [forcecase] switch ((a * b) & 7) {
      case 3:
      case 7: {
        u += (i0 & v);
        break;
      }
      case 2: {
        u = uint(int((u - u)) >> (65u & 31));
        break;
      }
      default: {
        a ^= min(v, 184117512u);
        break;
      }
      case 5: {
        b += (min(b, 2147483647u) | 799250195u);
        break;
      }
      }
    } }
    [branch] if (id >= id) {
      [branch] if (int((-c)) >= int((id | 907851409u))) {
        [branch] if (uniforms[u & 3].w < (uint(abs(int(v))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = c; c = a; a = t; }
      } else {
        v = (max(v, 3u) + 129127791u);
        v = ((v + uniforms[1].z) & 1721489934u);
        v += (uint(min(int(u), int(v))) | uint(int(u) >> (uniforms[2].z & 31)));
        array[(id ^ 65u) & 3] = ((id & 7) < 2 ? d : (uniforms[3].z / (2147483647u | 1)));
      }
      [forcecase] switch ((u | 354767511u) & 7) {
      case 0: {
        b ^= (firstbitlow(((id & 7) < 5 ? a : uniforms[2].z)));
        break;
      }
      case 4: {
        array[(countbits(id)) & 3] = (array[u & 3] | a);
        c += min(min(a, 2492039847u), v);
        break;
      }
      case 6: {
        v = (~max(u, 1563647746u));
        u ^= source[(u * v) % 42].w;
        break;
      }
      case 7: {
        v ^= (source[uniforms[0].z % 42].y * 3855544100u);
        [branch] if ((uint(abs(int(v)))) >= (u & v)) { b ^= b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      c ^= (array[c & 3] | min(d, d));
    } else {
      v += uniforms[uniforms[v & 3].w & 3].w;
      d ^= uint(int(v) >> (max(c, u) & 31));
    }
    break;
  }
  }
  [branch] if (int((uint(abs(int(b))))) < int(u)) { u += ((int(uniforms[3].z) < int(uniforms[1].z) ? u : uniforms[0].z) / ((u >> (2089182722u & 31)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d = d;
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((((reversebits(v)) ^ max(u, 437773614u)) & 1) == 0) {
      d += a;
      array[c & 3] = d;
      d ^= (uniforms[d & 3].w * array[b & 3]);
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((i0 >> (i0 & 31)) < i1) { break; }
      } }
    } else {
      [branch] if (((i0 - uniforms[0].z) & 3) != (uint(max(int(uniforms[2].z), int(i0))) & 3)) { u = v; break; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 3) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 36) % 42];
  result[id] = r;
}
