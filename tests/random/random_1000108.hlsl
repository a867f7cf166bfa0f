cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += b;
  [branch] if (uint(min(int(u), int(7u))) >= uint(int(uniforms[0].z) >> (v & 31))) {
    array[(id << (65535u & 31)) & 3] = uint(min(int(array[v & 3]), int(3556499440u)));
    [branch] if ((u ^ d) < (id - id)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b = (uint(max(int(d), int(uniforms[0].z))) - min(v, a));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d = uint(min(int((id % (b | 2))), int((id & a))));
        { uint t = c; c = b; b = t; }
        [branch] if (int(uint(min(int(a), int(2147483647u)))) >= int(((id & 7) < 6 ? c : b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      u ^= uniforms[(uint(abs(int(u)))) & 3].w;
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        d ^= max((b << (4190785859u & 31)), 3223928261u);
        [branch] if ((((b >> (987922236u & 31)) ^ (b + a)) & 1) == 0) { array[uint(int(b) >> (id & 31)) & 3] = ((id >= v ? d : c) >> ((d - d) & 31)); break; }
        u ^= uint(int(max(u, 7u)) >> (16u & 31));
      } }
      u += (countbits(v));
      [branch] if (((min(d, id) ^ uint(min(int(id), int(d)))) & 1) == 0) { break; }
      [forcecase] switch ((int(c) < int(c) ? d : a) & 7) {
      case 2: {
        [branch] if (int(uniforms[u & 3].w) < int(v)) { v ^= uniforms[3].z; break; }
        c ^= ((id << (3254694952u & 31)) | 4294967295u);
        break;
      }
      case 5: {
        a ^= max(uint(min(int(id), int(a))), min(i0, 65535u));
        v = max(uint(min(int(v), int(v))), (uniforms[3].z >> (3593525480u & 31)));
        break;
      }
      case 1: {
        v ^= ((i0 + 1741036143u) % (3571457072u | 2));
        u = (uniforms[2].z >> (4111320192u & 31));
        break;
      }
      case 6:
      case 4: {
        { uint t = d; d = c; c = t; }
        break;
      }
      }
    } }
  } else {
    d = ((max(b, a) & 3) != ((countbits(a)) & 3) ? (c - d) : (uint(abs(int(b)))));
    a = min((d >> (2168668226u & 31)), (id << (d & 31)));
    [branch] if (uint(max(int(b), int(32u))) >= d) {
      [forcecase] switch (array[c & 3] & 7) {
      case 2: {
        c ^= ((id & 7) < 5 ? c : (uniforms[0].z & c));
        break;
      }
      default:
      case 4: {
        c ^= (~(a | uniforms[3].z));
        break;
      }
      case 6: {
        c = c;
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = ((firstbithigh(uniforms[2].z)) * 2302686914u);
        v = min(v, (int(uniforms[0].z) >= int(i0) ? v : u));
        v ^= (firstbithigh(v));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((firstbithigh(i0)) < (v - u)) { break; }
        array[(c >> (c & 31)) & 3] = (reversebits((c ^ 771321523u)));
      } }
      [branch] if ((v | 64u) < (reversebits(u))) {
        array[(uint(abs(int(c)))) & 3] = ((d * c) << (2085518550u & 31));
        u = uniforms[(u - u) & 3].w;
        u = ((u + 452059287u) | u);
        a ^= ((id * 65u) & 272754220u);
      } else {
        u = v;
        b += (reversebits(c));
        v = ((uniforms[0].z / (16u | 1)) << (2912919555u & 31));
        u += v;
      }
      [branch] if (u >= (d % (2147483648u | 2))) {
        a += (max(a, 31u) >> ((int(id) < int(d) ? d : id) & 31));
        [branch] if (array[id & 3] >= (uniforms[1].z >> (641u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        a += ((firstbitlow(v)) / (uniforms[id & 3].w | 1));
      }
      [branch] if ((u ^ 16u) < uint(min(int(d), int(3871585402u)))) {
        a = c;
        u += (uint(abs(int((uint(abs(int(u))))))));
      }
    }
    [branch] if (((min(c, 889779120u) ^ (firstbithigh(c))) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c = u;
      } }
      v += max(((u & 3) != (u & 3) ? uniforms[2].z : u), 847207256u);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a = (uint(min(int(b), int(id))) | 2040847326u);
        a = ((firstbitlow(b)) ^ (c >> (id & 31)));
        a ^= ((uniforms[3].z << (id & 31)) >> (2147483648u & 31));
      } }
    } else {
      array[uint(max(int(a), int(b))) & 3] = min(a, 3354674186u);
      c = uint(min(int((int(a) >= int(c) ? b : id)), int(4294967295u)));
      [branch] if ((u ^ 3u) < min(uniforms[2].z, v)) {
        c ^= array[c & 3];
        a += array[uint(max(int(c), int(a))) & 3];
        v += ((int(uniforms[1].z) < int(uniforms[3].z) ? v : u) / (5u | 1));
        { uint t = b; b = c; c = t; }
      }
    }
  }
  [branch] if (uniforms[uniforms[1].z & 3].w < b) { a = ((int(d) < int(id) ? uniforms[0].z : v) >> (585123099u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u = (v % (4168507876u | 2));
  [branch] if (min(a, 575715967u) < (a ^ 1126485761u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  array[(a + c) & 3] = ((c + c) % ((id << (c & 31)) | 2));
  [branch] if (((uniforms[0].z ^ (u | 2147483647u)) & 1) == 0) {
    [forcecase] switch ((int(b) < int(d) ? b : v) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u = uint(max(int((i0 >> (2998793090u & 31))), int(u)));
        d += min(uint(max(int(b), int(2877719814u))), ((d & 3) != (b & 3) ? v : c));
        array[(c ^ 1157940410u) & 3] = uniforms[v & 3].w;
      } }
      [branch] if ((c / (851884407u | 1)) < (a * d)) { b = min((a << (a & 31)), c); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 1: {
      a ^= ((id >> (d & 31)) ^ 767662246u);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int((b | a)) >= int((reversebits(c)))) { a += c; break; }
      } }
      break;
    }
    case 6:
    case 3: {
      [branch] if (((d % (d | 2)) & 3) != ((a | 2844374645u) & 3)) {
        u ^= (~(uniforms[2].z % (5u | 2)));
        d += c;
        c += (((a - b) & 3) != ((reversebits(id)) & 3) ? (a * d) : (d * a));
      }
      u ^= max((uniforms[2].z + 2157819118u), (v / (v | 1)));
      break;
    }
    }
    c += (int(uint(min(int(b), int(a)))) < int((id ^ c)) ? c : max(v, 3488871216u));
  } else {
    [branch] if ((((uniforms[0].z << (u & 31)) ^ v) & 1) == 0) { c = ((((~d) ^ uniforms[b & 3].w) & 1) == 0 ? (b * uniforms[0].z) : b); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u = ((v << (255u & 31)) * 3654645020u);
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
