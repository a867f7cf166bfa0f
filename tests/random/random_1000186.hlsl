cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(min(uniforms[2].z, 687480374u)) < int(v)) { u += u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a ^= (firstbithigh(min(a, d)));
  [branch] if ((((u | u) ^ max(uniforms[1].z, u)) & 1) == 0) {
    [branch] if (int((uniforms[1].z / (3953840622u | 1))) >= int((firstbithigh(d)))) {
      c ^= (uint(max(int(id), int(v))) | (c + c));
      [forcecase] switch (max(d, d) & 7) {
      case 6: {
        v ^= ((((uniforms[2].z * v) ^ (u * 574736803u)) & 1) == 0 ? (u / (u | 1)) : (v >> (v & 31)));
        u ^= uniforms[3].z;
        break;
      }
      default: {
        v += uint(min(int(uniforms[v & 3].w), int((uniforms[1].z >> (16u & 31)))));
        break;
      }
      case 2: {
        b ^= c;
        a ^= (a * 1934641475u);
        break;
      }
      case 5:
      case 4: {
        a = id;
        v = max((u >> (u & 31)), u);
        break;
      }
      }
      [branch] if ((uint(abs(int(c)))) < b) { v = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [forcecase] switch ((uniforms[2].z + u) & 7) {
      case 3: {
        { uint t = b; b = a; a = t; }
        break;
      }
      case 0:
      case 1: {
        b = (uint(max(int(id), int(c))) * (d & d));
        break;
      }
      case 4: {
        array[(d ^ b) & 3] = uint(min(int((d >= id ? c : u)), int(16u)));
        break;
      }
      case 7: {
        c = min((a / (d | 1)), (d << (a & 31)));
        c += ((a % (a | 2)) ^ 3218189058u);
        break;
      }
      default: {
        { uint t = c; c = d; d = t; }
        break;
      }
      }
      [branch] if (int(uint(min(int(a), int(3387581087u)))) < int(uniforms[1].z)) {
        b = ((b | c) < (~uniforms[0].z) ? u : max(u, 3441523780u));
      } else {
        b += (firstbitlow(uniforms[c & 3].w));
      }
      array[c & 3] = (uint(max(int(id), int(a))) / (64u | 1));
    }
    [forcecase] switch ((firstbithigh(d)) & 7) {
    case 1: {
      [branch] if (v >= (uniforms[1].z + uniforms[0].z)) {
        v ^= (uniforms[v & 3].w << (1193689213u & 31));
      } else {
        b ^= (uint(max(int(b), int(b))) / (2553046219u | 1));
        u = u;
        c = d;
        a = array[d & 3];
      }
      [branch] if (int((u << (d & 31))) >= int(((a & 3) != (a & 3) ? a : d))) { d ^= (reversebits((id / (c | 1)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 0:
    default: {
      [forcecase] switch ((c >= c ? a : b) & 7) {
      case 3: {
        { uint t = d; d = a; a = t; }
        break;
      }
      case 0: {
        d += (uint(max(int(d), int(b))) * 16777215u);
        a ^= ((int(c) < int(v) ? c : a) ^ array[a & 3]);
        break;
      }
      case 2: {
        a = max((a * d), 3332303505u);
        break;
      }
      case 7: {
        u += u;
        break;
      }
      case 5: {
        u ^= u;
        u ^= u;
        break;
      }
      }
      break;
    }
    case 3: {
      [branch] if ((u | uniforms[3].z) < uint(max(int(uniforms[2].z), int(4294967295u)))) {
        array[array[b & 3] & 3] = (int(min(a, b)) < int((id << (3138260903u & 31))) ? (uint(abs(int(a)))) : min(a, 412681284u));
        v += v;
        v += (-(int(v) >= int(u) ? u : v));
      }
      break;
    }
    case 7: {
      [branch] if (array[d & 3] < uint(min(int(b), int(16777215u)))) {
        d += min((((uniforms[1].z ^ a) & 1) == 0 ? c : c), 4294967280u);
      }
      [forcecase] switch ((firstbitlow(uniforms[0].z)) & 7) {
      default: {
        [branch] if ((v / (v | 1)) >= (v | uniforms[1].z)) { a ^= min(uniforms[id & 3].w, 3499972934u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += ((d / (c | 1)) - uniforms[1].z);
        break;
      }
      case 7:
      case 5: {
        b += uint(int((a >> (a & 31))) >> (4236538707u & 31));
        c ^= (a << ((c + id) & 31));
        break;
      }
      }
      break;
    }
    }
  } else {
    v = (uint(min(int(u), int(32u))) | (v << (31u & 31)));
  }
  d = b;
  array[uniforms[1].z & 3] = (firstbithigh((id ^ 64u)));
  u = uniforms[0].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
